#pragma once
// The records of the echo file "input": one labelled record for each value a
// run is given, in the order the run reads them. The legacy dialogue writes
// them as it reads its inputs, and a case run by the adaptive scheme writes
// them straight from the case (dispatch/case_echo.h), so that both echoes are
// the same bytes for the same case.

#include "output/record_writer.h"

namespace slurox::output::echo {

inline constexpr FieldList kConstantsRecord{
    "(' ',G10.5,' ',F10.4,' ',G10.5,' ',G10.5,' ',G10.5,'\tA1,B1,C,D,Z1')"};
inline constexpr FieldList kDesiccationRecord{"(I2,'\t\t3-D DESSICATION STATUS')"};
inline constexpr FieldList kShrinkageRecord{
    "(' ',G10.5,' ',F10.4,'\tA2,B2:3-D SHRINKAGE PARAMETERS')"};
inline constexpr FieldList kCrackingRecord{
    "(' ',G10.5,' ',G10.5,' ',G10.5,' ',G10.5,'\tCRACKING FUNCTION PARAMETERS, a,b,c,d')"};
inline constexpr FieldList kEtaRecord{"(' ',G10.5,'     CRACK-WALL LOSS PARAMETER')"};
inline constexpr FieldList kCvRecord{"(' ',G10.5,'     CRUST VOID RATIO')"};
inline constexpr FieldList kGsRecord{"(' ',G10.5,'\tSPECIFIC GRAVITY OF SOLIDS')"};
inline constexpr FieldList kGwRecord{"(' ',G10.5,'\tUNIT WEIGHT OF WATER')"};
inline constexpr FieldList kH0Record{"(' ',G10.5,'\tINITIAL HEIGHT OF SOIL')"};
inline constexpr FieldList kStagedRecord{"(I2,'\t\tSTAGE FILLING STATUS')"};
inline constexpr FieldList kNsRecord{"(I4,'\tNUMBER OF FILLING STAGES')"};
inline constexpr FieldList kStageRecord{
    "(3G10.5,'\tBEGINNING TIME,ENDING TIME,HEIGHTS OR RATES')"};
inline constexpr FieldList kTopCodeRecord{"(I2,'\t\tTOP BOUNDARY CONDITION')"};
inline constexpr FieldList kTopValueRecord{"(' ',G10.5,'\tTOP BOUNDARY CONDITION VALUES')"};
inline constexpr FieldList kBottomCodeRecord{"(I2,'\t        BOTTOM BOUNDARY CONDITION')"};
inline constexpr FieldList kBottomValueRecord{
    "(' ',G15.6,'\tBOTTOM BOUNDARY CONDITION VALUES')"};
inline constexpr FieldList kMeRecord{"(G10.5,'\tMINIMUM VOID RATIO')"};
inline constexpr FieldList kStartRecord{"(' ',G10.5,'\tSTARTING TIME')"};
inline constexpr FieldList kNoRecord{"(I4,'\t        NUMBER OF OUTPUT FILES')"};
inline constexpr FieldList kOptRecord{"(' ',G10.5,'\tSPECIFIED TIME FOR OUTPUT')"};
inline constexpr FieldList kMaxdtRecord{"(' ',G10.5,'\tMAXIMUM TIME INTERVAL')"};
inline constexpr FieldList kContinueRecord{"(I2,'\t        INITIAL STATUS')"};
inline constexpr FieldList kNdRecord{"(I4,'   NUMBER OF NODAL VOID RATIO-ELEVATION')"};
inline constexpr FieldList kNodesRecord{"(I4,'            NUMBER OF NODE')"};

}  // namespace slurox::output::echo

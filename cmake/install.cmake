# What `cmake --install` puts in the prefix: the legacy C library and the C++
# library (with their versions), the public headers, a CMake package
# (find_package(slurox CONFIG): slurox::slurox for the C library, slurox::cpp
# for the C++ one) and a pkg-config file for each library.
include(CMakePackageConfigHelpers)

set(slurox_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/slurox)

install(TARGETS slurox slurox_cpp
  EXPORT sluroxTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/slurox
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT sluroxTargets
  NAMESPACE slurox::
  DESTINATION ${slurox_cmake_dir})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/package/sluroxConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/sluroxConfig.cmake
  INSTALL_DESTINATION ${slurox_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/sluroxConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/package/sluroxConfig.cmake
  ${PROJECT_BINARY_DIR}/package/sluroxConfigVersion.cmake
  DESTINATION ${slurox_cmake_dir})

# The prefix is found from where the .pc file lies, so that a tree installed
# with --prefix, or moved, still gives the right paths.
file(RELATIVE_PATH slurox_pc_to_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" slurox_pc_to_prefix "${slurox_pc_to_prefix}")
foreach(library IN ITEMS slurox slurox_cpp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/package/${library}.pc.in
    ${PROJECT_BINARY_DIR}/package/${library}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/${library}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

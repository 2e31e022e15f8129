# What `cmake --install` puts under the prefix: libcurlsim with its SONAME
# links, its headers, the programs, and the two ways to find the library
# from another build (pkg-config and find_package(curlsim)).
include(CMakePackageConfigHelpers)

install(TARGETS curlsim EXPORT curlsimTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/curlsim/simulator.h
              ${PROJECT_BINARY_DIR}/include/curlsim/version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/curlsim)
install(TARGETS curling-match curling-tournament curling-report curling-player curling-ai curling-analyse
                baseline-draw baseline-random baseline-greedy
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(CURLSIM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/curlsim)
install(EXPORT curlsimTargets NAMESPACE curlsim:: DESTINATION ${CURLSIM_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/curlsimConfig.cmake.in
  ${PROJECT_BINARY_DIR}/curlsimConfig.cmake INSTALL_DESTINATION ${CURLSIM_CMAKE_DIR})
# Layouts and exports change only with the major version (the SONAME's).
write_basic_package_version_file(${PROJECT_BINARY_DIR}/curlsimConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/curlsimConfig.cmake
              ${PROJECT_BINARY_DIR}/curlsimConfigVersion.cmake
        DESTINATION ${CURLSIM_CMAKE_DIR})

# The pkg-config file names its prefix from where it lies, so the copy
# stays right under any --prefix given at install time.
file(RELATIVE_PATH CURLSIM_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/curlsim.pc.in ${PROJECT_BINARY_DIR}/curlsim.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/curlsim.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

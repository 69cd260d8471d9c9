// The version of this build, the same for every program and for the package.
//
// It is written once, as the CMake project's version, and reaches the code as
// the compile definition DBMS_VERSION of dbms_core (so of every program that
// links it). A program prints it as its name, a blank and this text.
#pragma once

#include <string_view>

#ifndef DBMS_VERSION
#error "DBMS_VERSION comes from the build: CMakeLists.txt sets it on dbms_core"
#endif

inline constexpr std::string_view kDbmsVersion = DBMS_VERSION;

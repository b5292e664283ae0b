# Every dependency of the project, with its minimum version, found in one place.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3>=3.31)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0>=2.2)
find_package(ICU 67 REQUIRED COMPONENTS uc i18n)
find_package(Threads REQUIRED)
# JSON of the command-line tool's --json (header-only).
find_package(nlohmann_json 3.9 REQUIRED)
# The importers: expat streams an Android call log of any size; nettle
# computes the SHA-1 names of an iPhone backup's files.
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat>=2.2)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle>=3.4)
# The session bus (sd-bus of libsystemd): the daemon's badge on the
# desktop's dock and its quota alerts, read on the daemon's own poll loop.
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd>=240)

# Debian's libphonenumber-dev ships neither a CMake package nor a pkg-config
# file: find the header and the library directly.
find_path(PHONENUMBER_INCLUDE_DIR phonenumbers/phonenumberutil.h REQUIRED)
find_library(PHONENUMBER_LIBRARY NAMES phonenumber REQUIRED)
pkg_check_modules(PROTOBUF REQUIRED IMPORTED_TARGET protobuf>=3.12)
add_library(Phonenumber::phonenumber UNKNOWN IMPORTED)
set_target_properties(Phonenumber::phonenumber PROPERTIES
  IMPORTED_LOCATION ${PHONENUMBER_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${PHONENUMBER_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES PkgConfig::PROTOBUF)

if(TOLLMETER_BUILD_TESTS)
  find_package(GTest 1.10 REQUIRED)
  # The GNOME Calls fixtures are written by libgom itself, as GNOME Calls
  # writes its history.
  pkg_check_modules(GOM REQUIRED IMPORTED_TARGET gom-1.0>=0.4)
endif()
if(TOLLMETER_BUILD_BENCH)
  find_package(benchmark 1.5 REQUIRED)
endif()

// Where the documentation and the examples are; see installed_places.h.
#include "shell/installed_places.h"

#include <filesystem>
#include <system_error>

// As paths from the programs' folder when installed, and as the source
// tree's folders (CMakeLists.txt sets all four).
#ifndef DBMS_INSTALLED_DOCS
#define DBMS_INSTALLED_DOCS "../share/doc/dbms"
#endif
#ifndef DBMS_INSTALLED_EXAMPLES
#define DBMS_INSTALLED_EXAMPLES "../share/dbms/examples"
#endif
#ifndef DBMS_SOURCE_DOCS
#define DBMS_SOURCE_DOCS "docs"
#endif
#ifndef DBMS_SOURCE_EXAMPLES
#define DBMS_SOURCE_EXAMPLES "examples"
#endif

InstalledPlaces installedPlaces() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        std::filesystem::path folder = program.parent_path();
        std::filesystem::path docs = (folder / DBMS_INSTALLED_DOCS).lexically_normal();
        if (std::filesystem::exists(docs / "guide.md", error)) {
            return {docs.string(), (folder / DBMS_INSTALLED_EXAMPLES).lexically_normal().string()};
        }
    }
    return {DBMS_SOURCE_DOCS, DBMS_SOURCE_EXAMPLES};
}

// The dialog program with an installation directory that an end-to-end test fills itself, named by
// QOR_FIXTURE_BASE so that test files running side by side each have one of their own, and the
// translations of the build tree.
#include "driver/driver.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    const char* base_dir = std::getenv("QOR_FIXTURE_BASE");
    return qor::run_program(argc, argv,
                            qor::ProgramContext{.base_dir = base_dir != nullptr ? base_dir : QOR_FIXTURE_BASE_DIR,
                                                .locale_dir = QOR_FIXTURE_LOCALE_DIR});
}

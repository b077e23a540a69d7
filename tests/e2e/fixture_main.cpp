// The dialog program with an installation directory that the end-to-end tests fill themselves.
#include "driver/driver.h"

int main(int argc, char** argv)
{
    return qor::run_program(argc, argv, qor::ProgramContext{.base_dir = QOR_FIXTURE_BASE_DIR});
}

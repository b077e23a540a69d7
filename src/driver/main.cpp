/*
 * Hands run_program the arguments and configured directories; its result becomes the exit status.
 */
#include "driver/driver.h"
#include "qor_config.h"

int main(int argc, char** argv)
{
    return qor::run_program(argc, argv, qor::ProgramContext{.base_dir = QOR_BASE_DIR, .locale_dir = QOR_LOCALE_DIR});
}

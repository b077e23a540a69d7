#include "driver/driver.h"

int main(int argc, char** argv)
{
    return qor::run_program(argc, argv);
}

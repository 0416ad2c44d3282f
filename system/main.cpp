/*
 * Hands the command line to runProgram and returns its result as the exit code.
 */
#include "KivProgram.h"

int main(int argc, char **argv)
{
    return runProgram(argc, argv);
}

// ovenboard: the oven board's program.

#include "core_comp/OvenBoardMain.h"

int main(int argc, char* argv[])
{
    return OZR_BRX2::runOvenBoard(argc, argv, OZR_BRX2::OvenBoardRunner::makeProgram);
}

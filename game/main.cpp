// The program "game". Built outside the framework library, which every test
// binary links whole: each of those has a main of its own.
#include "game/gcProgram.h"

int main(int argc, char** argv) { return gcProgram::Main(argc, argv); }

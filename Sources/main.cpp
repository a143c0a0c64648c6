// Crayoned's entry.
#include "Sources/App/CrayonedApplication.h"

int main(int argc, char **argv)
{
    return runCrayoned(argc, argv, CRAYONED_VERSION);
}

#include <cstdio>

int main()
{
    std::printf("Crayoned %s\n", CRAYONED_VERSION);
    return 0;
}

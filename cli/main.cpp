#include <cstdio>

int main()
{
    std::puts("devadire-cli");
    return 0;
}

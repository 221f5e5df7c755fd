#include <cstdio>

int main() {
    std::puts("Quorvane: work in progress");
    return 0;
}

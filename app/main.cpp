#include <iostream>

int main() {
    std::cerr << "zelkgen: not yet usable\n";
    return 2;
}

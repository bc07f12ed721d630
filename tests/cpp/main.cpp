#include <gtest/gtest.h>

#include "gf/gf.hpp"

// The kernels read the field tables; the extension module fills them on import, the tests here.
int main(int argc, char** argv) {
    rsl::gf_init_tables();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "pelmaraapp.h"
#include "standarddescriptors.h"

int main(int argc, char** argv) {
    EnsureStandardDescriptors();
    CPelmaraApp app(argc, argv);
    return app.Run();
}

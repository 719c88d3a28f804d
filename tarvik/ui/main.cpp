#include "standarddescriptors.h"
#include "tarvikapp.h"

int main(int argc, char** argv) {
    EnsureStandardDescriptors();
    CTarvikApp app(argc, argv);
    return app.Run();
}

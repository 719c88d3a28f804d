#include "pelmaraapp.h"

int main(int argc, char** argv) {
    CPelmaraApp app(argc, argv);
    return app.Run();
}

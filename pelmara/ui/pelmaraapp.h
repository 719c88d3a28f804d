#pragma once

#include <QApplication>

// The archive reader as a program: shows the main dialog modally and ends
// when it closes. Takes no arguments of its own.
class CPelmaraApp : public QApplication {
    Q_OBJECT

public:
    CPelmaraApp(int& argc, char** argv);
    int Run();
};

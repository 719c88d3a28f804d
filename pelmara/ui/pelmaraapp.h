#pragma once

#include <QApplication>
#include <string>

#include "serialline.h"

// The archive reader as a program: shows the main dialog modally and ends
// when it closes. Its own arguments are taken before it is made.
class CPelmaraApp : public QApplication {
    Q_OBJECT

public:
    CPelmaraApp(int& argc, char** argv);
    // line: where the dialog's runs open their port. folderProblem: why the
    // working folder cannot be written, said in a box once the dialog is up;
    // empty when it can.
    int Run(SerialLine& line, const std::string& folderProblem = {});
};

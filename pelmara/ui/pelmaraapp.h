#pragma once

#include <QApplication>
#include <string>

// The archive reader as a program: shows the main dialog modally and ends
// when it closes. Its own arguments are taken before it is made.
class CPelmaraApp : public QApplication {
    Q_OBJECT

public:
    CPelmaraApp(int& argc, char** argv);
    // folderProblem: why the working folder cannot be written, said in a box
    // once the dialog is up; empty when it can.
    int Run(const std::string& folderProblem = {});
};

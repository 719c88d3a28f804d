#pragma once

#include <QApplication>
#include <memory>
#include <string>

#include "programstate.h"
#include "serialline.h"

class CMainFrame;

// Tarvik as a program. The program-wide state comes first and outlives every
// window; its colours are read from Color.ini before any window exists. Run()
// builds the main window and turns the event loop until it closes.
class CTarvikApp : public QApplication {
    Q_OBJECT

public:
    CTarvikApp(int& argc, char** argv);
    ~CTarvikApp() override;

    ProgramState& Program() { return program_; }
    // line: where the window's runs open their port (the serial ports; a
    // scripted line in tests). openFile: measurements to load at start
    // (--open), empty for none.
    // folderProblem: why the working folder cannot be written, said in the
    // message pane; empty when it can.
    int Run(SerialLine& line, const QString& openFile = {}, const std::string& folderProblem = {});

private:
    ProgramState program_;
    std::unique_ptr<CMainFrame> frame_;
};

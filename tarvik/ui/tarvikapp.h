#pragma once

#include <QApplication>
#include <memory>

#include "programstate.h"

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
    int Run();

private:
    ProgramState program_;
    std::unique_ptr<CMainFrame> frame_;
};

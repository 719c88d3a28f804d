#include "monitorfiles.h"

#include "commandline.h"
#include "measurementfile.h"
#include "spreadsheetexport.h"

bool WriteMonitorFiles(const std::string& krPath, const std::string& csvPath, const CTarvikDoc& doc,
                       const ConsoleLog& log) {
    bool ok = true;
    auto report = [&](const char* what, const std::string& path, const FileResult& result) {
        if (result.ok) {
            log.Info(std::string(what) + ' ' + path + ": " + std::to_string(doc.SampleCount()) +
                     " samples");
        } else {
            log.Error(std::string(what) + ' ' + result.TextFor(path));
            ok = false;
        }
    };
    if (!krPath.empty())
        report("Measurement file", krPath, measurement_file::Save(krPath, doc, kAllChannelsMask));
    if (!csvPath.empty())
        report("Spreadsheet file", csvPath, spreadsheet_export::Export(csvPath, doc));
    return ok;
}

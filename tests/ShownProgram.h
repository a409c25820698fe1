// The whole program in this process, with its windows, in a folder of its own: its timers
// are moved by hand and it shows no splash, so once shown it goes into service at once.
// It takes the UDP ports 2055 and 2056 like the real program.
#pragma once

#include "ManualTickers.h"
#include "Modal.h"
#include "app/Program.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

struct ShownProgram {
    // settings, when given, are in its configuration file before it starts.
    explicit ShownProgram(const std::optional<TSettings>& settings = std::nullopt)
    {
        QDir::setCurrent(Folder.path());
        if (settings) {
            TDaten file;
            file.ReplaceSettings(*settings);
            QVERIFY(file.SaveConfig());
        }
        Program = std::make_unique<TProgram>(TProgram::Options{&Timers, false});
        QSignalSpy entered(&Program->Collector, &TCollector::EnteredService);
        Program->Show();
        QVERIFY(QTest::qWaitForWindowExposed(&Program->MainForm));
        QVERIFY(entered.count() > 0 || entered.wait(30000));
    }
    ~ShownProgram()
    {
        if (Program)
            Program->MainForm.close();
    }

    template <typename Control> Control* Find(const char* name)
    {
        return Named<Control>(&Program->MainForm, name);
    }
    TCollector& Collector() { return Program->Collector; }

    QTemporaryDir Folder;
    TManualTickers Timers;
    std::unique_ptr<TProgram> Program;
};

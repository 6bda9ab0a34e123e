#pragma once
// The lines that the program writes to standard error through Qt's messages, caught for a test
// that counts what a user would see there; they still reach standard error.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>

namespace tessel::testing {

class CaughtWarnings {
public:
    CaughtWarnings() {
        Lines().clear();
        Previous() = qInstallMessageHandler(&Catch);
    }
    ~CaughtWarnings() { qInstallMessageHandler(Previous()); }
    CaughtWarnings(const CaughtWarnings&) = delete;
    CaughtWarnings& operator=(const CaughtWarnings&) = delete;

    // How many lines begin with prefix.
    long Count(const QString& prefix) const {
        return std::count_if(Lines().begin(), Lines().end(),
                             [&](const QString& line) { return line.startsWith(prefix); });
    }

private:
    static QStringList& Lines() {
        static QStringList lines;
        return lines;
    }
    static QtMessageHandler& Previous() {
        static QtMessageHandler previous = nullptr;
        return previous;
    }
    static void Catch(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        Lines().append(text);
        if (Previous() != nullptr) Previous()(type, context, text);
    }
};

}  // namespace tessel::testing

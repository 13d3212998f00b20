#pragma once
// tools/press-sim on a pseudo-terminal of its own, run verbose: the requests it reports, each
// as its sub-command and payload and as the whole frame it received.
#include <QProcess>
#include <QString>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

class PressSimProcess {
public:
    struct Request {
        long long t = 0;           // ms since the simulator started
        std::vector<int> bytes;    // sub-command, then payload
        std::vector<int> frame;    // the frame as received: header, payload, CRC
    };

    PressSimProcess() {
        process_.setProgram(QStringLiteral(PRESS_PROGRAM_DIR "/press-sim"));
        process_.setArguments({QStringLiteral("--verbose")});
        process_.start();
        if (process_.waitForStarted(5000) && process_.waitForReadyRead(5000)) {
            device_ = QString::fromUtf8(process_.readLine()).trimmed().section(QLatin1Char(' '), -1);
        }
    }
    ~PressSimProcess() {
        if (process_.state() == QProcess::NotRunning) {
            return;
        }
        command("quit");
        if (!process_.waitForFinished(2000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    PressSimProcess(const PressSimProcess&) = delete;
    PressSimProcess& operator=(const PressSimProcess&) = delete;

    const QString& device() const { return device_; }
    // Ends the simulator at once, as a pulled plug ends a line: its pseudo-terminal goes.
    void kill() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    void command(const std::string& text) {
        process_.write(QByteArray::fromStdString(text) + '\n');
        process_.waitForBytesWritten(1000);
    }
    // Every request reported so far.
    const std::vector<Request>& requests() {
        buffer_ += process_.readAllStandardOutput();
        for (int nl = buffer_.indexOf('\n'); nl >= 0; nl = buffer_.indexOf('\n')) {
            const std::string line = buffer_.left(nl).toStdString();
            buffer_.remove(0, nl + 1);
            if (line.rfind("press-sim: ", 0) == 0) {
                said_.push_back(line.substr(11));
                continue;
            }
            const bool request = line.rfind("<- t=", 0) == 0;
            const bool frame = line.rfind("<= t=", 0) == 0;
            if (!request && !(frame && !requests_.empty())) continue;
            std::istringstream in(line.substr(5));
            long long t = 0;
            in >> t;
            std::vector<int> bytes;
            std::string hex;
            while (in >> hex) bytes.push_back(std::stoi(hex, nullptr, 16));
            if (request) {
                requests_.push_back({t, std::move(bytes), {}});
            } else {
                requests_.back().frame = std::move(bytes);
            }
        }
        return requests_;
    }
    // Whether the simulator has confirmed a command ("silence 1800" once it has taken it).
    bool took(const std::string& command) {
        requests();
        for (const std::string& line : said_) {
            if (line.rfind(command, 0) == 0) return true;
        }
        return false;
    }
    // How many requests with this sub-command it has received.
    int count(int subCommand) {
        int n = 0;
        for (const Request& r : requests()) n += !r.bytes.empty() && r.bytes[0] == subCommand;
        return n;
    }

private:
    QProcess process_;
    QString device_;
    QByteArray buffer_;
    std::vector<Request> requests_;
    std::vector<std::string> said_;
};

}  // namespace test_support

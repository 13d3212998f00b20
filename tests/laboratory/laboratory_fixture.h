#pragma once
// What the station-side laboratory tests share: one server per test program with two
// stations ("Пресс А" as press_a, "Пресс Б" as press_b), emptied, running and answering
// before each test, and a wait that serves the window's events meanwhile.
#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "postgres_server.h"

namespace test_support {

// Serves the window's events while waiting for a condition; false when it did not come.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds longest = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + longest;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class LaboratoryServerFixture : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string whyNot;
        server() = labtest::PostgresServer::start(
            PRESS_LABORATORY_SCHEMA, {{"press_a", "Пресс А", "a-secret"}, {"press_b", "Пресс Б", "b-secret"}}, whyNot);
        startFailure() = whyNot;
    }
    static void TearDownTestSuite() { server().reset(); }
    void SetUp() override {
        ASSERT_NE(server(), nullptr) << startFailure();
        std::string whyNot;
        if (server()->paused()) {
            ASSERT_TRUE(server()->resume(whyNot)) << whyNot;
        }
        if (!server()->running()) {
            ASSERT_TRUE(server()->restart(whyNot)) << whyNot;
        }
        ASSERT_FALSE(server()->execute("DELETE FROM \"dbTest\"; DELETE FROM \"db12801\";"));
    }
    static std::unique_ptr<labtest::PostgresServer>& server() {
        static std::unique_ptr<labtest::PostgresServer> running;
        return running;
    }
    static std::string& startFailure() {
        static std::string reason;
        return reason;
    }
    std::int64_t serverCount(const std::string& where = "true", const char* table = "db12801") {
        const auto value = server()->queryValue("SELECT count(*) FROM \"" + std::string(table) + "\" WHERE " + where);
        EXPECT_TRUE(value) << server()->lastError();
        return value ? std::stoll(*value) : -1;
    }
};

}  // namespace test_support

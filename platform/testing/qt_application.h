// platform/testing/qt_application.h
#pragma once
#include <gtest/gtest.h>

#include <QApplication>

namespace platform::testing {

// One QApplication for a test program, ended before the process exits (Qt's
// own globals are gone by the time static objects are destroyed). A test file
// registers it once:
//     [[maybe_unused]] ::testing::Environment* const g_qt =
//         ::testing::AddGlobalTestEnvironment(new platform::testing::QtApplication);
class QtApplication final : public ::testing::Environment {
public:
    void SetUp() override { m_app = new QApplication(m_argc, m_argv); }
    void TearDown() override {
        delete m_app;
        m_app = nullptr;
    }

private:
    int m_argc = 1;
    char m_name[16] = "axiotune_test";
    char* m_argv[2] = {m_name, nullptr};
    QApplication* m_app = nullptr;
};

}  // namespace platform::testing

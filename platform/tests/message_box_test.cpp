/*
 * Checks how message boxes get their answers when nobody can click: from the default button that
 * the style names, from a scripted responder, or from the fallback used when no presenter is set.
 * A scripted test installs a ScopedResponder for its scope, queues answers or gives a function,
 * raises boxes through the ordinary AfxMessageBox and MessageBox calls, then reads back the
 * recorded boxes and the count of mismatched answers. Queued answers come first, then the
 * function, then the default button.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <thread>

using platform::message_box::Box;
using platform::message_box::ScopedResponder;

struct DefaultCase {
    UINT style;
    int answer;
};
class DefaultButton : public ::testing::TestWithParam<DefaultCase> {};

// Icon and foreground bits must leave the answer alone: MB_SETFOREGROUND | MB_ICONEXCLAMATION
// names no button set, which means MB_OK, so the answer is IDOK.
TEST_P(DefaultButton, AnswersTheButtonTheStyleNamesAsDefault) {
    EXPECT_EQ(platform::message_box::default_answer(GetParam().style), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, DefaultButton,
    ::testing::Values(DefaultCase{MB_OK, IDOK}, DefaultCase{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                      DefaultCase{MB_OKCANCEL | MB_ICONQUESTION, IDOK}, DefaultCase{MB_YESNO, IDYES},
                      DefaultCase{MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION, IDNO},
                      DefaultCase{MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first
                      DefaultCase{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                      DefaultCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
                      DefaultCase{MB_RETRYCANCEL, IDRETRY},
                      DefaultCase{MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
                      DefaultCase{MB_SETFOREGROUND | MB_ICONEXCLAMATION, IDOK}));

TEST(ScriptedResponder, AnswersInOrderAndRecordsEveryBox) {
    ScopedResponder script;
    script.responder.answer(IDCANCEL);
    script.responder.answer(IDNO);
    EXPECT_EQ(AfxMessageBox("\x96\xb3\x8c\xf8", MB_OKCANCEL | MB_DEFBUTTON2, 7), IDCANCEL);
    // The default of MB_YESNO is IDYES, so IDNO here can only have come from the queue.
    EXPECT_EQ(MessageBox(nullptr, "text", "GSTATESVC.EXE", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "no caption", nullptr, MB_OK), IDOK);  // queue empty: default

    const auto boxes = script.responder.boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "\x96\xb3\x8c\xf8");  // CP932 bytes as given
    EXPECT_EQ(boxes[0].caption, platform::message_box::application_title());
    EXPECT_EQ(boxes[0].style, MB_OKCANCEL | MB_DEFBUTTON2);
    EXPECT_EQ(boxes[0].help_id, 7u);
    EXPECT_EQ(boxes[1].caption, "GSTATESVC.EXE");
    EXPECT_EQ(boxes[2].caption, "Error");
    EXPECT_EQ(script.responder.mismatches(), 0);
}

TEST(ScriptedResponder, AFunctionAnswersWhenTheQueueIsEmptyAndImpossibleAnswersAreCaught) {
    ScopedResponder script;
    script.responder.answer_with([](const Box& box) { return box.text == "retry?" ? IDRETRY : IDYES; });
    EXPECT_EQ(AfxMessageBox("retry?", MB_RETRYCANCEL | MB_DEFBUTTON2), IDRETRY);
    // IDYES is not a button of an OK box: the default answers and it is counted.
    EXPECT_EQ(AfxMessageBox("done", MB_OK), IDOK);
    EXPECT_EQ(script.responder.mismatches(), 1);
}

TEST(ScriptedResponder, RecordsTheThreadOfAWorkersBox) {
    ScopedResponder script;
    script.responder.answer(IDOK);
    std::thread::id worker_id;
    std::thread worker([&] {
        worker_id = std::this_thread::get_id();
        // No button bits means MB_OK, so the queued IDOK fits this box.
        AfxMessageBox("from the worker", MB_ICONERROR);
    });
    // Joining first makes worker_id and the recorded box complete before they are read.
    worker.join();
    ASSERT_EQ(script.responder.boxes().size(), 1u);
    EXPECT_EQ(script.responder.boxes()[0].thread, worker_id);
}

TEST(MessageBoxService, WithoutAPresenterAnswersTheDefaultAndReportsTheBox) {
    ASSERT_EQ(platform::message_box::set_presenter(nullptr), nullptr);
    ::testing::internal::CaptureStderr();
    const int answer = MessageBox(nullptr, "\x83\x65ok?", "cap", MB_YESNO | MB_DEFBUTTON2);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDNO);
    EXPECT_NE(log.find("cap"), std::string::npos);
    // The byte 0x83 is logged as the four characters \x83, while 0x65 is a printable e and stays
    // as it is.
    EXPECT_NE(log.find("\\x83eok?"), std::string::npos);
}

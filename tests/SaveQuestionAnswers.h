#pragma once

#include "common/util/Messages.h"

#include <QtTest>

// The rows of a _data() table for closing a window with unsaved typing:
// the answer to "保存修改吗？", whether the typing is stored, and whether the
// window stays open.
inline void addSaveQuestionAnswers()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("open");
    QTest::newRow("yes saves") << int(Messages::Answer::Yes) << true << false;
    QTest::newRow("no drops") << int(Messages::Answer::No) << false << false;
    QTest::newRow("cancel stays") << int(Messages::Answer::Cancel) << false << true;
}

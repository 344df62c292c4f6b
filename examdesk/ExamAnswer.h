#pragma once

#include <QString>

#include <array>

// The answer of one question as the student gave it: the six ticks (1
// ticked, 0 not) and the written answer.
struct ExamAnswer
{
    std::array<int, 6> ticks{};
    QString text;
    bool operator==(const ExamAnswer& other) const
    {
        return ticks == other.ticks && text == other.text;
    }
    bool operator!=(const ExamAnswer& other) const { return !(*this == other); }
};

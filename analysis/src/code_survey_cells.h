// The survey with the width of its class tables' cells chosen by the caller, so that a test can
// hold the three paths against each other on the same code: one machine word (exact up to length
// 60, the default there), two (up to 124), a 192-bit count (up to 128) or the full Count (any
// length). The bursts are counted
// on the whole range alone. No checks.
#pragma once

#include <cstdint>

#include "analysis/code_survey.h"

namespace analysis::detail {

enum class CellWidth : std::uint8_t { kOneWord, kTwoWords, kNarrowCount, kCount };

CodeSurvey SurveyCodeInCells(const linearcode::LinearCode& code,
                             const linearcode::TableDecoder& reference,
                             const linearcode::TableDecoder& underTest, const CodeBlockRange& range,
                             CellWidth width);

}  // namespace analysis::detail

// SPDX-License-Identifier: MIT
#pragma once

// The archives the end-to-end cases hand to the program, made by our own writer.

#include <marrowvale_test_support/archive_writer.hpp>
#include <marrowvale_test_support/motion_table_writer.hpp>

namespace marrowvale_e2e {

using marrowvale_test_support::MotionTable;
using marrowvale_test_support::WrittenArchive;

// A small table whose report lines the cases know: three stances with style defaults (one of
// them unnamed), named and unnamed cycle and modifier substates, a swing modifier under two
// stances, and links into a swing and a spell gesture beside one that is neither.
MotionTable report_fixture_table();

// report_fixture_table() as file 0x09000001, compressed, beside another file.
WrittenArchive archive_with_report_fixture();

// A valid archive whose only motion table is 0x09000002.
WrittenArchive archive_without_human_table();

// The fixture archive cut to 330 bytes: the header breaks off inside its file_size field.
WrittenArchive archive_with_truncated_header();

// File 0x09000001 ends seven bytes into the velocity of its only cycle: inside its 'y'.
WrittenArchive archive_with_table_cut_in_velocity();

}  // namespace marrowvale_e2e

#pragma once
// What a station checks on the laboratory server each time it connects, before it reads
// or delivers anything: that the database can hold Cyrillic texts (its encoding), and that
// the server's schema is the version this program writes into.
#include <chrono>
#include <string>

#include "pg_session.h"

namespace app {

// The version of schema/laboratory.sql this program works with.
constexpr int kLaboratorySchemaVersion = 3;

// The operator's words for a server of another version, with what to do about it: an older
// server is upgraded by the head with the scripts named ("схема сервера версии 2,
// программа ждёт 3; обновите схему сервера: laboratory-upgrade-2-to-3.sql"), a newer one
// needs a newer program.
std::string laboratorySchemaMismatch(int version);

// Runs the checks on a fresh connection. An ok result when the server is fit; otherwise the
// failure: the server's or the connection's, or a server that must not be used, whose
// reason is in the operator's words (laboratorySchemaMismatch(),
// "база данных сервера в кодировке SQL_ASCII, кириллица в ней не хранится").
PgSession::Result checkLaboratoryServer(PgSession& session, std::chrono::milliseconds timeout);

}  // namespace app

#pragma once
// What a station checks on the laboratory server each time it connects, before it reads
// or delivers anything: that the database can hold Cyrillic texts (its encoding), and that
// the server's schema is the version this program writes into.
#include <chrono>

#include "pg_session.h"

namespace app {

// The version of schema/laboratory.sql this program works with.
constexpr int kLaboratorySchemaVersion = 2;

// Runs the checks on a fresh connection. An ok result when the server is fit; otherwise the
// failure: the server's or the connection's, or a server that must not be used, whose
// reason is in the operator's words ("схема сервера версии 1, программа ждёт 2",
// "база данных сервера в кодировке SQL_ASCII, кириллица в ней не хранится").
PgSession::Result checkLaboratoryServer(PgSession& session, std::chrono::milliseconds timeout);

}  // namespace app

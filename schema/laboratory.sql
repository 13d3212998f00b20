-- The laboratory journal on a PostgreSQL server: every station's GOST 10180 series and
-- GOST 12801 sets in one database. Run once, as the database's owner, in the database
-- made for it:
--   psql -d laboratory -f schema/laboratory.sql
--
-- Each journal keeps the fields of the station's own journal (same names, same meaning;
-- the station's record number is kept in "NumIsp" / "RecNo"), and adds:
--   id           the server's own record number, in the order records arrived
--   record_uid   the identifier the station made when it wrote the record; a second copy
--                of a record (a delivery repeated after a cut-off) is ignored by it
--   station      the name of the station that wrote the record
--   received_at  when the server received it (set by the server)
--
-- Stations log in as roles of their own, members of press_station, each listed in
-- laboratory_stations with its station name. The server enforces what a station may do:
-- read every record, insert records under its own station name only (and only the fields
-- a station sends: never the server's record number or the arrival time), delete only its
-- own station's records, change none.
--
-- Each record's specimens' load curves are kept beside it ("dbTest_curves",
-- "db12801_curves"), delivered with the record, under the same rules.
--
-- This is version 3 of the schema (laboratory_schema holds the number; a station checks
-- it on connecting and delivers nothing into another version). A database made with an
-- older version is brought up to date, keeping every record, by
-- schema/laboratory-upgrade-1-to-2.sql (version 1) and then
-- schema/laboratory-upgrade-2-to-3.sql (version 2).
--
-- Texts use the "C" collation: the filter's prefix comparisons are byte for byte, as in the
-- station's own journal, and their indexes serve them.

BEGIN;

-- No role may create objects in the schema the tables live in: a station's function
-- named like a built-in one could otherwise stand in for it (servers before version 15,
-- and clusters upgraded from them, let everyone create there).
REVOKE CREATE ON SCHEMA public FROM PUBLIC;

-- The schema's version, one row.
CREATE TABLE laboratory_schema (
    version  integer NOT NULL CHECK (version > 0),
    one_row  boolean PRIMARY KEY DEFAULT true CHECK (one_row)
);
INSERT INTO laboratory_schema (version) VALUES (3);

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'press_station') THEN
        CREATE ROLE press_station NOLOGIN;
    END IF;
END
$$;

-- Which login role is which station.
CREATE TABLE laboratory_stations (
    role_name  name PRIMARY KEY,
    station    text COLLATE "C" NOT NULL UNIQUE CHECK (station <> '')
);

-- The station name of the role that runs the statement, if it is a station. It runs with
-- its owner's rights, so its path is fixed, with the session's temporary schema last:
-- nothing a station makes can stand in for what it reads.
CREATE FUNCTION laboratory_station() RETURNS text
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp
    AS $$ SELECT station FROM public.laboratory_stations WHERE role_name = session_user $$;

-- The server's own time of arrival. It runs as the inserting station, with its path fixed
-- to the built-in functions only, so a station's own now() cannot stand in for the clock.
CREATE FUNCTION laboratory_received() RETURNS trigger
    LANGUAGE plpgsql SET search_path = pg_catalog
    AS $$ BEGIN NEW.received_at := pg_catalog.now(); RETURN NEW; END $$;

CREATE TABLE "dbTest" (
    id             bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    record_uid     uuid NOT NULL UNIQUE,
    station        text COLLATE "C" NOT NULL,
    received_at    timestamptz NOT NULL DEFAULT now(),
    "NumIsp"       bigint NOT NULL,
    "DateIsp"      text COLLATE "C" NOT NULL,
    "TypeIsp"      text COLLATE "C" NOT NULL,
    "TimeIsp"      text COLLATE "C",
    "DateMake"     text COLLATE "C",
    "NumSample"    bigint NOT NULL,
    "Series"       text COLLATE "C",
    "BetonType"    text COLLATE "C",
    "BetonMark"    text COLLATE "C",
    "SampleType"   text COLLATE "C",
    "SampleSize"   bigint,
    "SampleSquare" double precision,
    "SampleWater"  bigint,
    "BRAK1"        boolean,
    "BRAK2"        boolean,
    "BRAK3"        boolean,
    "BRAK4"        boolean,
    "BRAK5"        boolean,
    "BRAK6"        boolean,
    "F1"           double precision,
    "F2"           double precision,
    "F3"           double precision,
    "F4"           double precision,
    "F5"           double precision,
    "F6"           double precision,
    "R1"           double precision,
    "R2"           double precision,
    "R3"           double precision,
    "R4"           double precision,
    "R5"           double precision,
    "R6"           double precision,
    "RS"           double precision NOT NULL
);

CREATE TABLE "db12801" (
    id              bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    record_uid      uuid NOT NULL UNIQUE,
    station         text COLLATE "C" NOT NULL,
    received_at     timestamptz NOT NULL DEFAULT now(),
    "RecNo"         bigint NOT NULL,
    "UserName"      text COLLATE "C",
    "MachineName"   text COLLATE "C",
    "MachineSerNum" text COLLATE "C",
    "Date"          text COLLATE "C",
    "Time"          text COLLATE "C",
    "TestType"      text COLLATE "C",
    "TestTypeNum"   bigint,
    "SampleType"    text COLLATE "C",
    "SampleSize"    text COLLATE "C",
    "Square"        text COLLATE "C",
    "LenPoint"      text COLLATE "C",
    "Speed"         text COLLATE "C",
    "F1"            text COLLATE "C",
    "D1"            text COLLATE "C",
    "T1"            text COLLATE "C",
    "F2"            text COLLATE "C",
    "D2"            text COLLATE "C",
    "T2"            text COLLATE "C",
    "F3"            text COLLATE "C",
    "D3"            text COLLATE "C",
    "T3"            text COLLATE "C",
    "Rcalc"         text COLLATE "C",
    "As"            text COLLATE "C",
    "Edef"          text COLLATE "C",
    "Emod"          text COLLATE "C",
    "TypeMix"       text COLLATE "C",
    "SerNum"        text COLLATE "C",
    "TSample"       text COLLATE "C",
    "MarkMix"       text COLLATE "C",
    "SerDate"       text COLLATE "C",
    "Dummy"         text COLLATE "C"
);
-- The laboratory view's filter looks records up by the start of these fields.
CREATE INDEX "db12801_Date" ON "db12801" ("Date");
CREATE INDEX "db12801_TestType" ON "db12801" ("TestType");
CREATE INDEX "db12801_SerDate" ON "db12801" ("SerDate");

CREATE TRIGGER "dbTest_received" BEFORE INSERT ON "dbTest"
    FOR EACH ROW EXECUTE FUNCTION laboratory_received();
CREATE TRIGGER "db12801_received" BEFORE INSERT ON "db12801"
    FOR EACH ROW EXECUTE FUNCTION laboratory_received();

-- What a station may do, enforced by the server for every statement it sends.
REVOKE ALL ON laboratory_schema, laboratory_stations, "dbTest", "db12801" FROM PUBLIC;
GRANT USAGE ON SCHEMA public TO press_station;
GRANT SELECT ON laboratory_schema, laboratory_stations TO press_station;
GRANT SELECT, DELETE ON "dbTest", "db12801" TO press_station;
-- INSERT on the fields a station sends only: not on id (so no station can choose the
-- server's record number, which INSERT ... OVERRIDING SYSTEM VALUE would allow with a
-- table-wide grant), not on received_at.
DO $$
DECLARE
    journal text;
    sent text;
BEGIN
    FOREACH journal IN ARRAY ARRAY['dbTest', 'db12801'] LOOP
        SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum) INTO sent
            FROM pg_attribute
            WHERE attrelid = quote_ident(journal)::regclass AND attnum > 0 AND NOT attisdropped
              AND attname NOT IN ('id', 'received_at');
        EXECUTE format('GRANT INSERT (%s) ON %I TO press_station', sent, journal);
    END LOOP;
END
$$;
REVOKE EXECUTE ON FUNCTION laboratory_station() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION laboratory_station() TO press_station;

ALTER TABLE "dbTest" ENABLE ROW LEVEL SECURITY;
ALTER TABLE "db12801" ENABLE ROW LEVEL SECURITY;
CREATE POLICY read_every_record ON "dbTest" FOR SELECT TO press_station USING (true);
CREATE POLICY insert_own_records ON "dbTest" FOR INSERT TO press_station
    WITH CHECK (station = laboratory_station());
CREATE POLICY delete_own_records ON "dbTest" FOR DELETE TO press_station
    USING (station = laboratory_station());
CREATE POLICY read_every_record ON "db12801" FOR SELECT TO press_station USING (true);
CREATE POLICY insert_own_records ON "db12801" FOR INSERT TO press_station
    WITH CHECK (station = laboratory_station());
CREATE POLICY delete_own_records ON "db12801" FOR DELETE TO press_station
    USING (station = laboratory_station());

-- Deletions leave a trace: every record deleted from a journal is kept here, whole, with
-- the role that deleted it and when, written by the server (a station may read the trace,
-- never write, change or remove it).
CREATE TABLE laboratory_deleted (
    journal     text COLLATE "C" NOT NULL,
    id          bigint NOT NULL,
    record_uid  uuid NOT NULL,
    station     text COLLATE "C" NOT NULL,
    record      jsonb NOT NULL,
    deleted_by  name NOT NULL,
    deleted_at  timestamptz NOT NULL
);
CREATE INDEX laboratory_deleted_at ON laboratory_deleted (deleted_at);

-- Runs with its owner's rights (the stations cannot write the trace themselves), its path
-- fixed; the deleting role is the session's.
CREATE FUNCTION laboratory_deleted_trace() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp
    AS $$
BEGIN
    INSERT INTO public.laboratory_deleted (journal, id, record_uid, station, record, deleted_by, deleted_at)
    VALUES (TG_TABLE_NAME, OLD.id, OLD.record_uid, OLD.station, pg_catalog.to_jsonb(OLD), session_user,
            pg_catalog.clock_timestamp());
    RETURN OLD;
END
$$;
REVOKE EXECUTE ON FUNCTION laboratory_deleted_trace() FROM PUBLIC;
CREATE TRIGGER "dbTest_deleted" AFTER DELETE ON "dbTest"
    FOR EACH ROW EXECUTE FUNCTION laboratory_deleted_trace();
CREATE TRIGGER "db12801_deleted" AFTER DELETE ON "db12801"
    FOR EACH ROW EXECUTE FUNCTION laboratory_deleted_trace();
REVOKE ALL ON laboratory_deleted FROM PUBLIC;
GRANT SELECT ON laboratory_deleted TO press_station;

-- Typed figures for the head's own reporting: the journals keep their texts as the stations
-- wrote them; these views give the dates as dates and the figures as numbers, a text that
-- is not one as NULL ("12.03.2026" and "3,2" or "3.2" are read; "31.02.2026" or "—" give NULL).
CREATE FUNCTION laboratory_date(day text) RETURNS date
    LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog
    AS $$
BEGIN
    IF day !~ '^\s*[0-9]{1,2}\.[0-9]{1,2}\.[0-9]{4}\s*$' THEN
        RETURN NULL;
    END IF;
    RETURN make_date(split_part(btrim(day), '.', 3)::int, split_part(btrim(day), '.', 2)::int,
                     split_part(btrim(day), '.', 1)::int);
EXCEPTION WHEN others THEN
    RETURN NULL;
END
$$;
CREATE FUNCTION laboratory_number(figure text) RETURNS numeric
    LANGUAGE sql IMMUTABLE SET search_path = pg_catalog
    AS $$ SELECT CASE WHEN replace(btrim(figure), ',', '.') ~ '^[+-]?([0-9]+([.][0-9]*)?|[.][0-9]+)$'
                      THEN replace(btrim(figure), ',', '.')::numeric END $$;

CREATE VIEW laboratory_gost10180 WITH (security_barrier) AS
    SELECT id, station, received_at, "NumIsp", laboratory_date("DateIsp") AS "DateIsp", "TypeIsp", "TimeIsp",
           laboratory_date("DateMake") AS "DateMake", "NumSample", "Series", "BetonType", "BetonMark",
           "SampleType", "SampleSize", "SampleSquare", "SampleWater",
           "F1", "F2", "F3", "F4", "F5", "F6", "R1", "R2", "R3", "R4", "R5", "R6", "RS"
    FROM "dbTest";
CREATE VIEW laboratory_gost12801 WITH (security_barrier) AS
    SELECT id, station, received_at, "RecNo", "UserName", "MachineName", "MachineSerNum",
           laboratory_date("Date") AS "Date", "Time", "TestType", "TestTypeNum", "SampleType", "SampleSize",
           laboratory_number("Square") AS "Square", laboratory_number("LenPoint") AS "LenPoint",
           laboratory_number("Speed") AS "Speed",
           laboratory_number("F1") AS "F1", laboratory_number("D1") AS "D1", laboratory_number("T1") AS "T1",
           laboratory_number("F2") AS "F2", laboratory_number("D2") AS "D2", laboratory_number("T2") AS "T2",
           laboratory_number("F3") AS "F3", laboratory_number("D3") AS "D3", laboratory_number("T3") AS "T3",
           laboratory_number("Rcalc") AS "Rcalc", laboratory_number("As") AS "As",
           laboratory_number("Edef") AS "Edef", laboratory_number("Emod") AS "Emod",
           "TypeMix", "SerNum", "TSample", "MarkMix", laboratory_date("SerDate") AS "SerDate"
    FROM "db12801";
REVOKE ALL ON laboratory_gost10180, laboratory_gost12801 FROM PUBLIC;
GRANT SELECT ON laboratory_gost10180, laboratory_gost12801 TO press_station;


-- ---- Stations seen ----
-- Each connected station records here, every few seconds, that it is there: when the
-- server last heard from it (the server's clock), how many of its records wait in its
-- outbox and its program version. A station writes only its own row (its station name is
-- the server's, from laboratory_stations); every station and the head read them all.
CREATE TABLE laboratory_presence (
    station          text COLLATE "C" PRIMARY KEY DEFAULT laboratory_station(),
    last_seen        timestamptz NOT NULL DEFAULT now(),
    waiting          bigint NOT NULL CHECK (waiting >= 0),
    program_version  text COLLATE "C" NOT NULL CHECK (length(program_version) <= 64)
);

-- The time a station was seen is the server's, on every write, as the arrival time is.
CREATE FUNCTION laboratory_seen() RETURNS trigger
    LANGUAGE plpgsql SET search_path = pg_catalog
    AS $$ BEGIN NEW.last_seen := pg_catalog.now(); RETURN NEW; END $$;
CREATE TRIGGER laboratory_presence_seen BEFORE INSERT OR UPDATE ON laboratory_presence
    FOR EACH ROW EXECUTE FUNCTION laboratory_seen();

REVOKE ALL ON laboratory_presence FROM PUBLIC;
GRANT SELECT ON laboratory_presence TO press_station;
GRANT INSERT (waiting, program_version), UPDATE (waiting, program_version) ON laboratory_presence TO press_station;
ALTER TABLE laboratory_presence ENABLE ROW LEVEL SECURITY;
CREATE POLICY read_every_station ON laboratory_presence FOR SELECT TO press_station USING (true);
CREATE POLICY insert_own_row ON laboratory_presence FOR INSERT TO press_station
    WITH CHECK (station = laboratory_station());
CREATE POLICY update_own_row ON laboratory_presence FOR UPDATE TO press_station
    USING (station = laboratory_station()) WITH CHECK (station = laboratory_station());

-- ---- The specimens' load curves ----
-- One row per specimen of a record, delivered with its record in the same transaction:
-- the points in one block of three little-endian 32-bit integers each (deformation µm,
-- force N, time ms; 12 bytes a point), as the stations' journal files keep them. A curve
-- belongs to its record: every station reads every curve, a station inserts curves only
-- under its own station's records, and none changes or deletes a curve by itself;
-- deleting a record takes its curves with it.
CREATE TABLE "dbTest_curves" (
    record_uid   uuid NOT NULL REFERENCES "dbTest" (record_uid) ON DELETE CASCADE,
    specimen     smallint NOT NULL CHECK (specimen BETWEEN 1 AND 6),
    rejected     boolean NOT NULL,
    point_count  integer NOT NULL CHECK (point_count BETWEEN 0 AND 32767),
    points       bytea NOT NULL CHECK (octet_length(points) = 12 * point_count),
    PRIMARY KEY (record_uid, specimen)
);
CREATE TABLE "db12801_curves" (
    record_uid   uuid NOT NULL REFERENCES "db12801" (record_uid) ON DELETE CASCADE,
    specimen     smallint NOT NULL CHECK (specimen BETWEEN 1 AND 3),
    rejected     boolean NOT NULL,
    point_count  integer NOT NULL CHECK (point_count BETWEEN 0 AND 32767),
    points       bytea NOT NULL CHECK (octet_length(points) = 12 * point_count),
    PRIMARY KEY (record_uid, specimen)
);

REVOKE ALL ON "dbTest_curves", "db12801_curves" FROM PUBLIC;
GRANT SELECT ON "dbTest_curves", "db12801_curves" TO press_station;
GRANT INSERT (record_uid, specimen, rejected, point_count, points) ON "dbTest_curves", "db12801_curves"
    TO press_station;
ALTER TABLE "dbTest_curves" ENABLE ROW LEVEL SECURITY;
ALTER TABLE "db12801_curves" ENABLE ROW LEVEL SECURITY;
CREATE POLICY read_every_curve ON "dbTest_curves" FOR SELECT TO press_station USING (true);
CREATE POLICY insert_own_curves ON "dbTest_curves" FOR INSERT TO press_station
    WITH CHECK (EXISTS (SELECT 1 FROM "dbTest" r
                        WHERE r.record_uid = "dbTest_curves".record_uid AND r.station = laboratory_station()));
CREATE POLICY read_every_curve ON "db12801_curves" FOR SELECT TO press_station USING (true);
CREATE POLICY insert_own_curves ON "db12801_curves" FOR INSERT TO press_station
    WITH CHECK (EXISTS (SELECT 1 FROM "db12801" r
                        WHERE r.record_uid = "db12801_curves".record_uid AND r.station = laboratory_station()));

COMMIT;

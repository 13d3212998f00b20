-- Version 1 of the laboratory schema, as stations and servers before the schema had a
-- version number have it: the tests make such a database to check the upgrade to the
-- current version and a station's refusal to deliver into it.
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
-- read every record, insert records under its own station name only, delete only its own
-- station's records, change none.
--
-- Texts use the "C" collation: the filter's prefix comparisons are byte for byte, as in the
-- station's own journal, and their indexes serve them.

BEGIN;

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

-- The station name of the role that runs the statement, if it is a station.
CREATE FUNCTION laboratory_station() RETURNS text
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public
    AS $$ SELECT station FROM public.laboratory_stations WHERE role_name = session_user $$;

-- The server's own time of arrival, whatever the station sent.
CREATE FUNCTION laboratory_received() RETURNS trigger
    LANGUAGE plpgsql
    AS $$ BEGIN NEW.received_at := now(); RETURN NEW; END $$;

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
REVOKE ALL ON laboratory_stations, "dbTest", "db12801" FROM PUBLIC;
GRANT USAGE ON SCHEMA public TO press_station;
GRANT SELECT ON laboratory_stations TO press_station;
GRANT SELECT, INSERT, DELETE ON "dbTest", "db12801" TO press_station;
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

COMMIT;

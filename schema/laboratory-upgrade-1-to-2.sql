-- Brings a laboratory database made with version 1 of schema/laboratory.sql to version 2,
-- keeping every record, its server record number and its arrival time. Run once, as the
-- database's owner, while the stations may go on working (they wait for the one
-- transaction):
--   psql -h localhost -U lab_admin -d laboratory -f schema/laboratory-upgrade-1-to-2.sql
-- A database that is not at version 1 is left as it was, with the reason.

BEGIN;

DO $$
BEGIN
    IF to_regclass('public.laboratory_schema') IS NOT NULL THEN
        RAISE EXCEPTION 'the laboratory schema is already at version %',
            (SELECT version FROM public.laboratory_schema);
    END IF;
    IF to_regclass('public."dbTest"') IS NULL OR to_regclass('public."db12801"') IS NULL
       OR to_regclass('public.laboratory_stations') IS NULL THEN
        RAISE EXCEPTION 'this database holds no laboratory journal of version 1';
    END IF;
END
$$;

-- No role may create objects in the schema the tables live in.
REVOKE CREATE ON SCHEMA public FROM PUBLIC;

-- The definer's path with the session's temporary schema last; the arrival time's trigger
-- with the built-in functions only.
ALTER FUNCTION laboratory_station() SET search_path = pg_catalog, public, pg_temp;
CREATE OR REPLACE FUNCTION laboratory_received() RETURNS trigger
    LANGUAGE plpgsql SET search_path = pg_catalog
    AS $$ BEGIN NEW.received_at := pg_catalog.now(); RETURN NEW; END $$;

-- INSERT on the fields a station sends only (not id, not received_at).
REVOKE INSERT ON "dbTest", "db12801" FROM press_station;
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

-- The schema's version, one row.
CREATE TABLE laboratory_schema (
    version  integer NOT NULL CHECK (version > 0),
    one_row  boolean PRIMARY KEY DEFAULT true CHECK (one_row)
);
INSERT INTO laboratory_schema (version) VALUES (2);
REVOKE ALL ON laboratory_schema FROM PUBLIC;
GRANT SELECT ON laboratory_schema TO press_station;

COMMIT;

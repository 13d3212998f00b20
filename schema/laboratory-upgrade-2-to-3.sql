-- Brings a laboratory database of version 2 of schema/laboratory.sql to version 3: the
-- specimens' load curves are delivered with their records. Every record stays as it is
-- (records delivered before keep no curves). Run once, as the database's owner, while the
-- stations may go on working (they wait for the one transaction):
--   psql -h localhost -U lab_admin -d laboratory -f schema/laboratory-upgrade-2-to-3.sql
-- A database of version 1 is brought to version 2 first, by
-- schema/laboratory-upgrade-1-to-2.sql. A database that is not at version 2 is left as it
-- was, with the reason.

BEGIN;

DO $$
DECLARE
    found integer;
BEGIN
    IF to_regclass('public.laboratory_schema') IS NULL THEN
        RAISE EXCEPTION 'the laboratory schema is at version 1: run laboratory-upgrade-1-to-2.sql first';
    END IF;
    SELECT version INTO found FROM public.laboratory_schema;
    IF found IS DISTINCT FROM 2 THEN
        RAISE EXCEPTION 'the laboratory schema is at version %, this script upgrades version 2', found;
    END IF;
END
$$;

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

UPDATE laboratory_schema SET version = 3;

COMMIT;

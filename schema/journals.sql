-- The test journals of the press program, one SQLite database file each:
--   DB10180/krotest.db    the table dbTest  (GOST 10180 series)
--   db12801/test12801.db  the table db12801 (GOST 12801 sets of three specimens)
-- The build makes an empty journal from this text where none exists, and never touches one
-- that does. Each journal's statements follow its "-- journal <table>" line, up to the next
-- such line. Text widths are those of the operator's fields; the engine keeps longer texts
-- whole. Booleans are 0 or 1.

-- journal dbTest
CREATE TABLE "dbTest" (
    "NumIsp"       INTEGER PRIMARY KEY AUTOINCREMENT,
    "DateIsp"      VARCHAR(16) NOT NULL,
    "TypeIsp"      VARCHAR(16) NOT NULL,
    "TimeIsp"      VARCHAR(16),
    "DateMake"     VARCHAR(16),
    "NumSample"    SMALLINT NOT NULL,
    "Series"       VARCHAR(16),
    "BetonType"    VARCHAR(16),
    "BetonMark"    VARCHAR(16),
    "SampleType"   VARCHAR(8),
    "SampleSize"   SMALLINT,
    "SampleSquare" DOUBLE,
    "SampleWater"  SMALLINT,
    "BRAK1"        BOOLEAN,
    "BRAK2"        BOOLEAN,
    "BRAK3"        BOOLEAN,
    "BRAK4"        BOOLEAN,
    "BRAK5"        BOOLEAN,
    "BRAK6"        BOOLEAN,
    "F1"           DOUBLE,
    "F2"           DOUBLE,
    "F3"           DOUBLE,
    "F4"           DOUBLE,
    "F5"           DOUBLE,
    "F6"           DOUBLE,
    "R1"           DOUBLE,
    "R2"           DOUBLE,
    "R3"           DOUBLE,
    "R4"           DOUBLE,
    "R5"           DOUBLE,
    "R6"           DOUBLE,
    "RS"           DOUBLE NOT NULL
);
-- The specimens' load curves, one row per specimen of a record, written in the record's
-- transaction: the points in one block of three little-endian 32-bit integers each
-- (deformation µm, force N, time ms). The program adds this table to a journal from before
-- on the first write that carries curves.
CREATE TABLE IF NOT EXISTS specimen_curves (
    record_key  INTEGER NOT NULL,
    specimen    INTEGER NOT NULL,
    rejected    INTEGER NOT NULL DEFAULT 0,
    point_count INTEGER NOT NULL,
    points      BLOB NOT NULL,
    PRIMARY KEY (record_key, specimen)
);

-- journal db12801
CREATE TABLE "db12801" (
    "RecNo"         INTEGER PRIMARY KEY AUTOINCREMENT,
    "UserName"      VARCHAR(40),
    "MachineName"   VARCHAR(40),
    "MachineSerNum" VARCHAR(20),
    "Date"          VARCHAR(10),
    "Time"          VARCHAR(8),
    "TestType"      VARCHAR(60),
    "TestTypeNum"   INTEGER,
    "SampleType"    VARCHAR(20),
    "SampleSize"    VARCHAR(20),
    "Square"        VARCHAR(12),
    "LenPoint"      VARCHAR(12),
    "Speed"         VARCHAR(12),
    "F1"            VARCHAR(12),
    "D1"            VARCHAR(12),
    "T1"            VARCHAR(12),
    "F2"            VARCHAR(12),
    "D2"            VARCHAR(12),
    "T2"            VARCHAR(12),
    "F3"            VARCHAR(12),
    "D3"            VARCHAR(12),
    "T3"            VARCHAR(12),
    "Rcalc"         VARCHAR(12),
    "As"            VARCHAR(12),
    "Edef"          VARCHAR(12),
    "Emod"          VARCHAR(12),
    "TypeMix"       VARCHAR(30),
    "SerNum"        VARCHAR(30),
    "TSample"       VARCHAR(8),
    "MarkMix"       VARCHAR(30),
    "SerDate"       VARCHAR(16),
    "Dummy"         VARCHAR(20)
);
-- The view's filter looks records up by the start of these fields.
CREATE INDEX "db12801_Date" ON "db12801" ("Date");
CREATE INDEX "db12801_TestType" ON "db12801" ("TestType");
CREATE INDEX "db12801_SerDate" ON "db12801" ("SerDate");
-- The specimens' load curves, one row per specimen of a record, written in the record's
-- transaction: the points in one block of three little-endian 32-bit integers each
-- (deformation µm, force N, time ms). The program adds this table to a journal from before
-- on the first write that carries curves.
CREATE TABLE IF NOT EXISTS specimen_curves (
    record_key  INTEGER NOT NULL,
    specimen    INTEGER NOT NULL,
    rejected    INTEGER NOT NULL DEFAULT 0,
    point_count INTEGER NOT NULL,
    points      BLOB NOT NULL,
    PRIMARY KEY (record_key, specimen)
);

-- Tables of vezizeder. One definition for both backends: @ID@ becomes the 32-bit key column
-- (SQLite INTEGER PRIMARY KEY AUTOINCREMENT, PostgreSQL SERIAL PRIMARY KEY), @BIGID@ the 64-bit
-- one (BIGSERIAL on PostgreSQL). Statements end with ';' at the end of a line.

-- Users. xpass holds an argon2id hash.
CREATE TABLE c_member (
  xcode  @ID@,
  xname  VARCHAR(40)  NOT NULL DEFAULT '',
  xid    VARCHAR(20)  NOT NULL,
  xpass  VARCHAR(200) NOT NULL DEFAULT '',
  xpart  VARCHAR(100) NOT NULL DEFAULT '',
  xtel   VARCHAR(30)  NOT NULL DEFAULT '',
  xpower INTEGER      NOT NULL DEFAULT 2
);
CREATE UNIQUE INDEX ux_member_xid ON c_member (xid);

-- Land-register category codes, three levels; inserted by position, so the column order matters.
CREATE TABLE c_gubun1 (
  code1 @ID@,
  name1 VARCHAR(40) NOT NULL
);
CREATE TABLE c_gubun2 (
  code2 @ID@,
  code1 INTEGER NOT NULL,
  name2 VARCHAR(40) NOT NULL
);
CREATE INDEX ix_gubun2_code1 ON c_gubun2 (code1);
CREATE TABLE c_gubun3 (
  code3 @ID@,
  code2 INTEGER NOT NULL,
  name3 VARCHAR(40) NOT NULL
);
CREATE INDEX ix_gubun3_code2 ON c_gubun3 (code2);

-- Statistics scratch tables (kept for databases shared with older workstations).
CREATE TABLE c_azcard (
  xcode  VARCHAR(5),
  gubun  INTEGER,
  xzero  INTEGER,
  xcount INTEGER
);
CREATE TABLE c_azck (
  xdate  VARCHAR(8),
  xcount INTEGER
);

-- Lookup tables, filled at set-up.
CREATE TABLE c_umgu (
  xcode    INTEGER PRIMARY KEY,
  umguname VARCHAR(40) NOT NULL
);
CREATE INDEX ix_umgu_name ON c_umgu (umguname);
CREATE TABLE c_zipcode (
  xcode      VARCHAR(5) PRIMARY KEY,
  umgucode   INTEGER NOT NULL,
  ridongname VARCHAR(40) NOT NULL
);
CREATE INDEX ix_zipcode_umgu ON c_zipcode (umgucode, ridongname);
CREATE TABLE c_zimok (
  xcode VARCHAR(2) PRIMARY KEY,
  xname VARCHAR(40) NOT NULL
);
CREATE TABLE c_ckkind (
  xcode INTEGER PRIMARY KEY,
  xname VARCHAR(40) NOT NULL
);
CREATE TABLE c_idnkind (
  xcode INTEGER PRIMARY KEY,
  xname VARCHAR(40) NOT NULL
);
CREATE TABLE c_idngubun (
  xcode INTEGER PRIMARY KEY,
  xname VARCHAR(40) NOT NULL
);
CREATE TABLE c_bbkind (
  xcode INTEGER PRIMARY KEY,
  xname VARCHAR(40) NOT NULL
);
CREATE TABLE c_kpkind (
  xcode INTEGER PRIMARY KEY,
  xname VARCHAR(40) NOT NULL
);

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

-- Land-register category codes, three levels. The code window inserts by position
-- ("values (:aa)", "values (:aa, :bb)"), so the data columns stand in that order and the key
-- comes last. Names are unique among the children of one parent. A card's gubun is a code3;
-- the fixed code sets (cards, bound books, forest) depend on code3 being drawn in order.
CREATE TABLE c_gubun1 (
  name1 VARCHAR(40) NOT NULL,
  code1 @ID@
);
CREATE UNIQUE INDEX ux_gubun1_name ON c_gubun1 (name1);
CREATE TABLE c_gubun2 (
  code1 INTEGER NOT NULL,
  name2 VARCHAR(40) NOT NULL,
  code2 @ID@
);
CREATE UNIQUE INDEX ux_gubun2_name ON c_gubun2 (code1, name2);
CREATE TABLE c_gubun3 (
  code2 INTEGER NOT NULL,
  name3 VARCHAR(40) NOT NULL,
  code3 @ID@
);
CREATE UNIQUE INDEX ux_gubun3_name ON c_gubun3 (code2, name3);

-- Statistics scratch tables, emptied and filled by position; no key.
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

-- Lookup tables, filled at set-up and read only. Codes are unique, and so are names where a name
-- is looked up (district; village within its district; land category; kinds).
CREATE TABLE c_umgu (
  xcode    INTEGER PRIMARY KEY,
  umguname VARCHAR(40) NOT NULL
);
CREATE UNIQUE INDEX ux_umgu_name ON c_umgu (umguname);
CREATE TABLE c_zipcode (
  xcode      VARCHAR(5) PRIMARY KEY,
  umgucode   INTEGER NOT NULL,
  ridongname VARCHAR(40) NOT NULL
);
CREATE UNIQUE INDEX ux_zipcode_name ON c_zipcode (umgucode, ridongname);
CREATE TABLE c_zimok (
  xcode VARCHAR(2) PRIMARY KEY,
  xname VARCHAR(40) NOT NULL
);
CREATE UNIQUE INDEX ux_zimok_name ON c_zimok (xname);
CREATE TABLE c_ckkind (
  xcode INTEGER PRIMARY KEY,
  xname VARCHAR(40) NOT NULL
);
CREATE UNIQUE INDEX ux_ckkind_name ON c_ckkind (xname);
CREATE TABLE c_idnkind (
  xcode INTEGER PRIMARY KEY,
  xname VARCHAR(40) NOT NULL
);
CREATE UNIQUE INDEX ux_idnkind_name ON c_idnkind (xname);
CREATE TABLE c_idngubun (
  xcode INTEGER PRIMARY KEY,
  xname VARCHAR(40) NOT NULL
);
CREATE UNIQUE INDEX ux_idngubun_name ON c_idngubun (xname);
CREATE TABLE c_bbkind (
  xcode INTEGER PRIMARY KEY,
  xname VARCHAR(40) NOT NULL
);
CREATE UNIQUE INDEX ux_bbkind_name ON c_bbkind (xname);
CREATE TABLE c_kpkind (
  xcode INTEGER PRIMARY KEY,
  xname VARCHAR(40) NOT NULL
);
CREATE UNIQUE INDEX ux_kpkind_name ON c_kpkind (xname);

-- ---------------------------------------------------------------------------------------------
-- Document tables. Every document key (card page, bundle, sheet, book) is 64-bit; the detail
-- tables refer to it with BIGINT. Village codes are five-digit text, land categories two-digit
-- text, dates "YYYYMMDD" and times "HHMM" as text. Stored files are savedir + fpath + fname; no
-- two rows of one store point at the same file.
--
-- Tables whose rows are inserted by position ("insert into t values (...)") keep their data
-- columns in exactly that order and carry the identity column, where they have one, last:
-- PostgreSQL then fills the listed columns and draws the key itself. SQLite counts every column
-- in a positional insert, so against a table with an identity column the statement names the
-- data columns in that same order.
-- ---------------------------------------------------------------------------------------------

-- Colour land register cards, one row per scanned page side.
CREATE TABLE c_cardfile2 (
  xbun   @BIGID@,
  xcode  VARCHAR(5),
  gubun  INTEGER,
  juso1  INTEGER,
  juso2  INTEGER,
  juso3  VARCHAR(100),
  frck   INTEGER,
  fpath  VARCHAR(255),
  fname  VARCHAR(255),
  iuser  INTEGER,
  idate  VARCHAR(8),
  itime  VARCHAR(4)
);
CREATE INDEX ix_cardfile2_parcel ON c_cardfile2 (xcode, juso1, juso2);
CREATE INDEX ix_cardfile2_gubun ON c_cardfile2 (gubun, frck);
-- Counts by village, category and side read this index in order, without a sort.
CREATE INDEX ix_cardfile2_xgubun ON c_cardfile2 (xcode, gubun, frck);
CREATE INDEX ix_cardfile2_juso3 ON c_cardfile2 (juso3);
CREATE INDEX ix_cardfile2_idate ON c_cardfile2 (idate);
CREATE UNIQUE INDEX ux_cardfile2_file ON c_cardfile2 (fpath, fname);

-- Black-and-white land register cards: filled from outside, read only by the program.
CREATE TABLE c_cardfile (
  xbun   @BIGID@,
  xcode  VARCHAR(5),
  gubun  INTEGER,
  juso1  INTEGER,
  juso2  INTEGER,
  juso3  VARCHAR(100),
  frck   INTEGER,
  fpath  VARCHAR(255),
  fname  VARCHAR(255)
);
CREATE INDEX ix_cardfile_parcel ON c_cardfile (xcode, juso1, juso2);
CREATE INDEX ix_cardfile_gubun ON c_cardfile (gubun, frck);
-- Counts by village, category and side read this index in order, without a sort.
CREATE INDEX ix_cardfile_xgubun ON c_cardfile (xcode, gubun, frck);
CREATE INDEX ix_cardfile_juso3 ON c_cardfile (juso3);

-- Survey result maps: one bundle row, its parcels and its attachments.
CREATE TABLE c_ckfile (
  xbun   @BIGID@,
  edate  VARCHAR(8),
  ename  VARCHAR(50),
  sdate  VARCHAR(8),
  sname  VARCHAR(50),
  xkind  INTEGER,
  xscale INTEGER,
  doho   VARCHAR(10),
  ltx    INTEGER,
  lty    INTEGER,
  rtx    INTEGER,
  rty    INTEGER,
  lbx    INTEGER,
  lby    INTEGER,
  rbx    INTEGER,
  rby    INTEGER,
  remark VARCHAR(200),
  fpath  VARCHAR(255),
  fname  VARCHAR(255),
  iuser  INTEGER,
  idate  VARCHAR(8),
  itime  VARCHAR(4)
);
-- With the file name, counts of maps by survey date are read from the index alone.
CREATE INDEX ix_ckfile_edate ON c_ckfile (edate, fname);
CREATE INDEX ix_ckfile_sdate ON c_ckfile (sdate);
CREATE INDEX ix_ckfile_idate ON c_ckfile (idate);
CREATE INDEX ix_ckfile_xkind ON c_ckfile (xkind);
CREATE UNIQUE INDEX ux_ckfile_file ON c_ckfile (fpath, fname);
CREATE TABLE c_ckjuso (
  xbun   BIGINT NOT NULL,
  xcode  VARCHAR(5),
  san    INTEGER,
  juso1  INTEGER,
  juso2  INTEGER,
  zimok  VARCHAR(2),
  xv     INTEGER,
  yv     INTEGER
);
CREATE INDEX ix_ckjuso_parcel ON c_ckjuso (xcode, san, juso1, juso2);
CREATE INDEX ix_ckjuso_xbun ON c_ckjuso (xbun);
CREATE TABLE c_ckextfile (
  xbun   BIGINT NOT NULL,
  kind   INTEGER,
  fname  VARCHAR(255)
);
-- With the file name, counts of attachments per map are read from the index alone.
CREATE INDEX ix_ckextfile_xbun ON c_ckextfile (xbun, fname);

-- Area measurement book sheets; inserted by position: seven values, then the key.
CREATE TABLE c_mzfile (
  xdate  VARCHAR(4),
  xkind  INTEGER,
  xscale INTEGER,
  doho   VARCHAR(10),
  remark VARCHAR(200),
  fpath  VARCHAR(255),
  fname  VARCHAR(255),
  xbun   @BIGID@
);
CREATE INDEX ix_mzfile_xdate ON c_mzfile (xdate);
CREATE INDEX ix_mzfile_xkind ON c_mzfile (xkind);
CREATE UNIQUE INDEX ux_mzfile_file ON c_mzfile (fpath, fname);
-- Parcels of a sheet; inserted by position.
CREATE TABLE c_mzjuso (
  xbun   BIGINT NOT NULL,
  xcode  VARCHAR(5),
  san    INTEGER,
  juso1  INTEGER,
  juso2  INTEGER,
  zimok  VARCHAR(2)
);
CREATE INDEX ix_mzjuso_parcel ON c_mzjuso (xcode, san, juso1, juso2);
CREATE INDEX ix_mzjuso_xbun ON c_mzjuso (xbun);

-- GDB survey files: one bundle row, its parcels and its attachments.
CREATE TABLE c_gdbfile (
  xbun   @BIGID@,
  edate  VARCHAR(8),
  ename  VARCHAR(50),
  sdate  VARCHAR(8),
  sname  VARCHAR(50),
  xkind  INTEGER,
  remark VARCHAR(200),
  fpath  VARCHAR(255),
  fname  VARCHAR(255),
  iuser  INTEGER,
  idate  VARCHAR(8),
  itime  VARCHAR(4)
);
CREATE INDEX ix_gdbfile_edate ON c_gdbfile (edate);
CREATE INDEX ix_gdbfile_sdate ON c_gdbfile (sdate);
CREATE INDEX ix_gdbfile_idate ON c_gdbfile (idate);
CREATE INDEX ix_gdbfile_xkind ON c_gdbfile (xkind);
CREATE UNIQUE INDEX ux_gdbfile_file ON c_gdbfile (fpath, fname);
CREATE TABLE c_gdbjuso (
  xbun   BIGINT NOT NULL,
  xcode  VARCHAR(5),
  san    INTEGER,
  juso1  INTEGER,
  juso2  INTEGER,
  zimok  VARCHAR(2)
);
CREATE INDEX ix_gdbjuso_parcel ON c_gdbjuso (xcode, san, juso1, juso2);
CREATE INDEX ix_gdbjuso_xbun ON c_gdbjuso (xbun);
CREATE TABLE c_gdbextfile (
  xbun   BIGINT NOT NULL,
  kind   INTEGER,
  fname  VARCHAR(255)
);
CREATE INDEX ix_gdbextfile_xbun ON c_gdbextfile (xbun);

-- Map sheets, found by village and sheet number: cadastral and forest maps, detailed survey
-- maps (no land/forest flag) and closed cadastral maps.
CREATE TABLE c_zifile (
  xbun   @BIGID@,
  xcode  VARCHAR(5),
  san    INTEGER,
  doho   VARCHAR(10),
  xscale INTEGER,
  remark VARCHAR(200),
  fpath  VARCHAR(255),
  fname  VARCHAR(255)
);
CREATE INDEX ix_zifile_sheet ON c_zifile (xcode, doho);
CREATE UNIQUE INDEX ux_zifile_file ON c_zifile (fpath, fname);
CREATE TABLE c_wdfile (
  xbun   @BIGID@,
  xcode  VARCHAR(5),
  doho   VARCHAR(10),
  xscale INTEGER,
  remark VARCHAR(200),
  fpath  VARCHAR(255),
  fname  VARCHAR(255)
);
CREATE INDEX ix_wdfile_sheet ON c_wdfile (xcode, doho);
CREATE UNIQUE INDEX ux_wdfile_file ON c_wdfile (fpath, fname);
CREATE TABLE c_pdfile (
  xbun   @BIGID@,
  xcode  VARCHAR(5),
  san    INTEGER,
  doho   VARCHAR(10),
  xscale INTEGER,
  remark VARCHAR(200),
  fpath  VARCHAR(255),
  fname  VARCHAR(255)
);
CREATE INDEX ix_pdfile_sheet ON c_pdfile (xcode, doho);
CREATE UNIQUE INDEX ux_pdfile_file ON c_pdfile (fpath, fname);

-- Land-movement resolution books. A page is (xcode, fcode); page numbers are shifted by
-- "fcode = fcode + 1" updates, so (xcode, fcode) carries a plain index, not a unique one.
CREATE TABLE c_idnbook (
  xcode   @BIGID@,
  sdate   VARCHAR(4),
  kname   VARCHAR(50),
  bname   VARCHAR(200),
  regcode VARCHAR(20),
  iuser   INTEGER,
  idate   VARCHAR(8),
  itime   VARCHAR(4)
);
CREATE INDEX ix_idnbook_sdate ON c_idnbook (sdate);
CREATE INDEX ix_idnbook_kname ON c_idnbook (kname);
CREATE INDEX ix_idnbook_regcode ON c_idnbook (regcode);
-- Pages; inserted by position.
CREATE TABLE c_idnfile (
  xcode  BIGINT NOT NULL,
  fcode  INTEGER NOT NULL,
  xkind  INTEGER,
  gkind  INTEGER,
  fpath  VARCHAR(255),
  fname  VARCHAR(255)
);
CREATE INDEX ix_idnfile_page ON c_idnfile (xcode, fcode);
CREATE INDEX ix_idnfile_xkind ON c_idnfile (xkind);
CREATE UNIQUE INDEX ux_idnfile_file ON c_idnfile (fpath, fname);
-- Applicant of a page; inserted by position.
CREATE TABLE c_idnown (
  xcode  BIGINT NOT NULL,
  fcode  INTEGER NOT NULL,
  oname  VARCHAR(50),
  oreg   VARCHAR(6)
);
CREATE INDEX ix_idnown_page ON c_idnown (xcode, fcode);
CREATE INDEX ix_idnown_oname ON c_idnown (oname);
-- Parcels of a page before and after the movement; inserted by position.
CREATE TABLE c_idnbefor (
  xcode   BIGINT NOT NULL,
  fcode   INTEGER NOT NULL,
  zipcode VARCHAR(5),
  san     INTEGER,
  juso1   INTEGER,
  juso2   INTEGER
);
CREATE INDEX ix_idnbefor_page ON c_idnbefor (xcode, fcode);
CREATE INDEX ix_idnbefor_parcel ON c_idnbefor (zipcode, san, juso1, juso2);
CREATE TABLE c_idnafter (
  xcode   BIGINT NOT NULL,
  fcode   INTEGER NOT NULL,
  zipcode VARCHAR(5),
  san     INTEGER,
  juso1   INTEGER,
  juso2   INTEGER
);
CREATE INDEX ix_idnafter_page ON c_idnafter (xcode, fcode);
CREATE INDEX ix_idnafter_parcel ON c_idnafter (zipcode, san, juso1, juso2);

-- Control-point marker registers and clan registration registers: book, pages (inserted by
-- position), per-page information.
CREATE TABLE c_kpbook (
  xcode   @BIGID@,
  kname   VARCHAR(50),
  bname   VARCHAR(200),
  regcode VARCHAR(20),
  iuser   INTEGER,
  idate   VARCHAR(8),
  itime   VARCHAR(4)
);
CREATE INDEX ix_kpbook_kname ON c_kpbook (kname);
CREATE INDEX ix_kpbook_regcode ON c_kpbook (regcode);
CREATE INDEX ix_kpbook_iuser ON c_kpbook (iuser);
CREATE TABLE c_kpfile (
  xcode   BIGINT NOT NULL,
  fcode   INTEGER NOT NULL,
  bkind   INTEGER,
  zipcode VARCHAR(5),
  san     INTEGER,
  juso1   INTEGER,
  juso2   INTEGER,
  fpath   VARCHAR(255),
  fname   VARCHAR(255)
);
CREATE INDEX ix_kpfile_page ON c_kpfile (xcode, fcode);
CREATE INDEX ix_kpfile_bkind ON c_kpfile (bkind);
CREATE INDEX ix_kpfile_parcel ON c_kpfile (zipcode, san, juso1, juso2);
CREATE UNIQUE INDEX ux_kpfile_file ON c_kpfile (fpath, fname);
CREATE TABLE c_kpinfor (
  xcode  BIGINT NOT NULL,
  fcode  INTEGER NOT NULL,
  infor  VARCHAR(200)
);
CREATE INDEX ix_kpinfor_page ON c_kpinfor (xcode, fcode);

CREATE TABLE c_bbbook (
  xcode   @BIGID@,
  kname   VARCHAR(50),
  bname   VARCHAR(200),
  regcode VARCHAR(20),
  iuser   INTEGER,
  idate   VARCHAR(8),
  itime   VARCHAR(4)
);
CREATE INDEX ix_bbbook_kname ON c_bbbook (kname);
CREATE INDEX ix_bbbook_regcode ON c_bbbook (regcode);
CREATE INDEX ix_bbbook_iuser ON c_bbbook (iuser);
CREATE TABLE c_bbfile (
  xcode  BIGINT NOT NULL,
  fcode  INTEGER NOT NULL,
  bkind  INTEGER,
  bname  VARCHAR(200),
  bid    VARCHAR(200),
  fpath  VARCHAR(255),
  fname  VARCHAR(255)
);
CREATE INDEX ix_bbfile_page ON c_bbfile (xcode, fcode);
CREATE INDEX ix_bbfile_bkind ON c_bbfile (bkind);
CREATE INDEX ix_bbfile_bname ON c_bbfile (bname);
CREATE INDEX ix_bbfile_bid ON c_bbfile (bid);
CREATE UNIQUE INDEX ux_bbfile_file ON c_bbfile (fpath, fname);
CREATE TABLE c_bbinfor (
  xcode  BIGINT NOT NULL,
  fcode  INTEGER NOT NULL,
  infor  VARCHAR(200)
);
CREATE INDEX ix_bbinfor_page ON c_bbinfor (xcode, fcode);

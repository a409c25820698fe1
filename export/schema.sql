-- The tables the collector's export writes into (MySQL 5.7 or later, MariaDB 10.3 or
-- later). Load it into the database the options name, for example:
--   mariadb -u tarvik -p tarvik < export/schema.sql
-- Texts that come from the routers' reports (MACs, device names, locations) are kept as
-- bytes, exactly as they arrived. Loading it again changes nothing.

-- One row per flow (detailed export) or per host and export interval (compressed export).
create table if not exists traffic (
    zeit time,
    datum date,
    oktets bigint unsigned,       -- detailed: bytes of the flow
    srcip varchar(15),
    dstip varchar(15),
    srcport smallint unsigned,
    dstport smallint unsigned,
    device varbinary(255),        -- compressed: the host's interface
    uloktets bigint,              -- compressed: bytes the host sent in the interval
    dloktets bigint,              -- compressed: bytes the host received in the interval
    porttraffic varbinary(255),
    mac varbinary(255),
    ip varbinary(255)
);

-- The local hosts that are users, as the collector sees them now.
create table if not exists akteth (
    ip varbinary(255),
    mac varbinary(255),
    status char(1),               -- '1' online, '0' offline
    lasttraffic bigint,           -- bytes since the last compressed export
    device varbinary(255)
);

-- The routers that send flows.
create table if not exists aktrouter (
    ip varchar(15),
    flowsequenz varchar(20),
    lastflow varchar(20),         -- the time its flow sequence last changed
    ploss bigint                  -- flows lost
);

-- The wireless clients.
create table if not exists wlanclients (
    rssi varbinary(255),
    mac varbinary(255),
    ip varbinary(255),            -- the router that reported the client
    status char(1),               -- '1' reported within the last 69 seconds
    location varbinary(255)
);

-- The time of the last refresh of the three tables above: name 'lastinsert'.
create table if not exists globals (
    name varchar(32),
    value time
);

-- Bookkeeping of the traffic export: the last batch of rows each run of a collector has
-- committed, so that a batch whose commit was cut off (the server went down at that very
-- moment) is neither lost nor written twice.
create table if not exists exportmark (
    session char(32) primary key,
    batch bigint unsigned not null
);

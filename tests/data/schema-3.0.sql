-- The tables the collector's export writes into (MySQL 5.7 or later, MariaDB 10.3 or
-- later). Load it into the database the options name, for example:
--   mariadb -u tarvik -p tarvik < export/schema.sql
-- Texts that come from the routers' reports (MACs, device names, locations) are kept as
-- bytes, exactly as they arrived. Loading it again changes nothing; loaded into a database
-- made by an earlier version, it brings the tables up to date (the statements at its end).

-- One row per flow (detailed export) or per host and export interval (compressed export).
create table if not exists traffic (
    zeit time,
    datum date,
    oktets bigint unsigned,       -- detailed: bytes of the flow
    srcip varchar(45),            -- IPv4 or IPv6
    dstip varchar(45),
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
    device varbinary(255),
    ipv6 varbinary(1024)          -- the host's IPv6 addresses, separated by spaces
);

-- The routers that send flows.
create table if not exists aktrouter (
    ip varchar(45),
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

-- Up to date from an earlier version: address columns wide enough for IPv6 (widening a short
-- text column is done in place, without copying the table), and the hosts' IPv6 addresses.
-- Each statement may run again.
alter table traffic modify srcip varchar(45), modify dstip varchar(45);
alter table aktrouter modify ip varchar(45);
set @upgrade = (select if(count(*) = 0, 'alter table akteth add column ipv6 varbinary(1024)',
                          'do 0')
                from information_schema.columns
                where table_schema = database() and table_name = 'akteth'
                  and column_name = 'ipv6');
prepare upgrade from @upgrade;
execute upgrade;
deallocate prepare upgrade;

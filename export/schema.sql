-- The tables the collector's export writes into (MySQL 5.7 or later, MariaDB 10.3 or
-- later). Load it into the database the options name, for example:
--   mariadb -u tarvik -p tarvik < export/schema.sql
-- Texts that come from the routers' reports (MACs, device names, locations) are kept as
-- bytes, exactly as they arrived. Loading it again changes nothing; loaded into a database
-- made by an earlier version, it brings the tables up to date (the statements at its end).

-- Every table has a primary key: a cluster (MariaDB Galera) replicates the rows of a table
-- without one unreliably, and the state tables are emptied and written again every 20 s.

-- One row per flow (detailed export) or per host and export interval (compressed export).
-- Rows older than the retention setting go by day (datum), hence its index.
create table if not exists traffic (
    id bigint unsigned not null auto_increment primary key,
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
    ip varbinary(255),
    key traffic_datum (datum)
);
-- Where months of detailed rows are kept, the table may be partitioned by day instead, and
-- old days dropped whole ("alter table traffic drop partition ..."); partitioning needs the
-- day in the primary key:
--   alter table traffic drop primary key, add primary key (id, datum),
--     partition by range columns (datum) (
--       partition p20261213 values less than ('2026-12-14'),
--       partition pmax values less than (maxvalue));
-- then, each day, "alter table traffic reorganize partition pmax into (...)" adds the next.

-- The local hosts that are users, as the collector sees them now.
create table if not exists akteth (
    id bigint unsigned not null auto_increment primary key,
    ip varbinary(255),
    mac varbinary(255),
    status char(1),               -- '1' online, '0' offline
    lasttraffic bigint,           -- bytes since the last compressed export
    device varbinary(255),
    ipv6 varbinary(1024)          -- the host's IPv6 addresses, separated by spaces
);

-- The routers that send flows.
create table if not exists aktrouter (
    id bigint unsigned not null auto_increment primary key,
    ip varchar(45),
    flowsequenz varchar(20),
    lastflow varchar(20),         -- the time its flow sequence last changed
    ploss bigint                  -- flows lost
);

-- The wireless clients.
create table if not exists wlanclients (
    id bigint unsigned not null auto_increment primary key,
    rssi varbinary(255),
    mac varbinary(255),
    ip varbinary(255),            -- the router that reported the client
    status char(1),               -- '1' reported within the last 69 seconds
    location varbinary(255)
);

-- The time of the last refresh of the three tables above: name 'lastinsert'.
create table if not exists globals (
    id bigint unsigned not null auto_increment primary key,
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

-- Up to date from a version without primary keys: an id for each table that has no primary
-- key, and the index by day of traffic. Each statement may run again.
set @upgrade = (select if(count(*) = 0,
                          'alter table traffic add column id bigint unsigned not null auto_increment primary key first',
                          'do 0')
                from information_schema.table_constraints
                where table_schema = database() and table_name = 'traffic'
                  and constraint_type = 'PRIMARY KEY');
prepare upgrade from @upgrade;
execute upgrade;
deallocate prepare upgrade;
set @upgrade = (select if(count(*) = 0,
                          'alter table akteth add column id bigint unsigned not null auto_increment primary key first',
                          'do 0')
                from information_schema.table_constraints
                where table_schema = database() and table_name = 'akteth'
                  and constraint_type = 'PRIMARY KEY');
prepare upgrade from @upgrade;
execute upgrade;
deallocate prepare upgrade;
set @upgrade = (select if(count(*) = 0,
                          'alter table aktrouter add column id bigint unsigned not null auto_increment primary key first',
                          'do 0')
                from information_schema.table_constraints
                where table_schema = database() and table_name = 'aktrouter'
                  and constraint_type = 'PRIMARY KEY');
prepare upgrade from @upgrade;
execute upgrade;
deallocate prepare upgrade;
set @upgrade = (select if(count(*) = 0,
                          'alter table wlanclients add column id bigint unsigned not null auto_increment primary key first',
                          'do 0')
                from information_schema.table_constraints
                where table_schema = database() and table_name = 'wlanclients'
                  and constraint_type = 'PRIMARY KEY');
prepare upgrade from @upgrade;
execute upgrade;
deallocate prepare upgrade;
set @upgrade = (select if(count(*) = 0,
                          'alter table globals add column id bigint unsigned not null auto_increment primary key first',
                          'do 0')
                from information_schema.table_constraints
                where table_schema = database() and table_name = 'globals'
                  and constraint_type = 'PRIMARY KEY');
prepare upgrade from @upgrade;
execute upgrade;
deallocate prepare upgrade;
set @upgrade = (select if(count(*) = 0, 'create index traffic_datum on traffic (datum)', 'do 0')
                from information_schema.statistics
                where table_schema = database() and table_name = 'traffic'
                  and index_name = 'traffic_datum');
prepare upgrade from @upgrade;
execute upgrade;
deallocate prepare upgrade;

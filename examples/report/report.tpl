POSTSCRIPT 1 = report.ps
PSDATA 1 = CSTRING "Tool path summary"
PSDATA 2 = RREAL 8 2 3.14159
PSDATA 3 = RREAL 8 2 127.5
PSDATA 4 = LSTRING Length
PSDATA 5 = LSTRING "Feed, mm/min"
PSDATA 6 = LREAL 10 3 0.25
PSDATA 7 = LSTRING Scallop
PSDATA 8 = HPGL 40 12 plot.plt
                           (1)
________________________________________
|(4)                 |       (2)       |
|____________________|_________________|
|(5)                 |       (3)       |
|____________________|_________________|
|(7)                 |  (6)            |
|____________________|_________________|

(8)












ENDPS

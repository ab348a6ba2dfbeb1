#!/usr/bin/env python3
# Lists the include circles among the units of a folder (default src/): a unit is a .h
# with its .cpp (and its name_*.cpp parts, as the main window's mainform_*.cpp); a circle
# is a set of units that reach each other through their #include "..." lines. Exits 1
# when there is one.
import os,re,sys
root=sys.argv[1] if len(sys.argv)>1 else 'src'
units={}
for d,_,fs in os.walk(root):
    for f in fs:
        if f.endswith(('.h','.cpp')):
            p=os.path.join(d,f); u=os.path.splitext(os.path.relpath(p,root))[0]
            units.setdefault(u,[]).append(p)
# a unit split over files (mainform.cpp, mainform_panes.cpp, ...) counts as one
for u in list(units):
    base=u.rsplit('_',1)[0]
    if '_' in os.path.basename(u) and base in units and base!=u:
        units[base]+=units.pop(u)
edges={u:set() for u in units}
for u,ps in units.items():
    for p in ps:
        for line in open(p,errors='replace'):
            m=re.match(r'\s*#\s*include\s+"([^"]+)"',line)
            if not m: continue
            inc=m.group(1)
            cands=[os.path.normpath(os.path.join(os.path.dirname(os.path.relpath(p,root)),inc)), os.path.normpath(inc)]
            for c in cands:
                v=os.path.splitext(c)[0]
                if v in units and v!=u: edges[u].add(v); break
# tarjan
idx={};low={};st=[];on=set();out=[];i=[0]
sys.setrecursionlimit(10000)
def sc(v):
    idx[v]=low[v]=i[0];i[0]+=1;st.append(v);on.add(v)
    for w in edges[v]:
        if w not in idx: sc(w);low[v]=min(low[v],low[w])
        elif w in on: low[v]=min(low[v],idx[w])
    if low[v]==idx[v]:
        comp=[]
        while True:
            w=st.pop();on.discard(w);comp.append(w)
            if w==v:break
        if len(comp)>1: out.append(sorted(comp))
for v in units:
    if v not in idx: sc(v)
for c in out:
    print('CIRCLE:',c)
    for a in c:
        print('   ',a,'->',sorted(edges[a]&set(c)))
print(len(out),'circles')
sys.exit(1 if out else 0)
